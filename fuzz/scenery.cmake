zr_fuzz_target(scenery "$<LINK_GROUP:RESCAN,app,dynamics,gui,engine>")
