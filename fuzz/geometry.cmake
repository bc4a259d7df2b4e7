zr_fuzz_target(geometry engine)
