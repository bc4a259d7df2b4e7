// Reader of aircraft model definition files (".dns"): plain text beginning with "// DNS FILE",
// or the same text byte-scrambled.
#pragma once

#include <cstdint>

struct object;

// A scrambled file stores every byte multiplied by this odd factor, modulo 256.
enum { DnsScrambleFactor = 157 };

// The reader's tables each keep one entry for their end mark; a file with more lines or tokens
// is read up to the last line that fits whole.
enum { DnsMaxLines = 2000, DnsMaxTokens = 10000 };

// Reads a model file into a list of parts in the ModelPool, in declaration order. Null for a
// missing, unreadable or empty file, or one that the pool cannot hold.
object* ReadDnsFile(const char* path);
