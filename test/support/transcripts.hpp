#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"

// One conversation: the bytes typed and the exact bytes the program writes.
struct Transcript {
    std::string name;
    std::string input;
    std::string output;
};

// Failure messages name the case; its input can be megabytes long.
inline void PrintTo(const Transcript& transcript, std::ostream* os) { *os << transcript.name; }

const std::vector<Transcript>& transcripts();

// Exact comparison, except that `expected` may hold one placeholder
// "<digits:COUNT:LEADING>" for a result too long to spell out.
testing::AssertionResult matches_transcript(const std::string& actual, const std::string& expected);

// Names a parameterized test after its transcript.
std::string transcript_name(const testing::TestParamInfo<Transcript>& info);
