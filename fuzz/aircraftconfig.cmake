zr_fuzz_target(aircraftconfig "$<LINK_GROUP:RESCAN,app,dynamics,gui,engine>")
