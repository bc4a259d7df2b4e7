zr_fuzz_target(zrdwidgets gui engine)
