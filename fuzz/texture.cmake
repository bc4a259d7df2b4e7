zr_fuzz_target(texture engine)
