zr_fuzz_target(mainconfig "$<LINK_GROUP:RESCAN,app,dynamics,gui,engine>")
