zr_fuzz_target(zrcfile engine)
