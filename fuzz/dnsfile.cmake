zr_fuzz_target(dnsfile dynamics engine)
