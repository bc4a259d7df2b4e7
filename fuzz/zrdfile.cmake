zr_fuzz_target(zrdfile gui engine)
