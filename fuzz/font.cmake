zr_fuzz_target(font engine)
