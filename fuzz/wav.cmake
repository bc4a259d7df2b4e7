zr_fuzz_target(wav engine)
