zr_fuzz_target(cableframe engine)
