#pragma once
// The conditions of the block words IF, IFVER4 and IFVERDIS.
#include <optional>
#include <string>

// IF (B1 = 3): the variable letter and ONE decimal digit (B0..B9, W0..W9), an operator of which
// only the first character counts ("<>" is "!"), and a hexadecimal value; compared unsigned.
// Nothing when the argument names no testable variable.
std::optional<bool> EvaluateIfCondition(const std::string& argument);

// IFVER4 "< 2.10": the instrument's major.minor against the argument's version as floats; "="
// holds when the instrument's text is not below the given text. Nothing for another operator
// (the block is entered).
std::optional<bool> CompareVersion4(const std::string& argument, const std::string& majorMinor);

// IFVERDIS "< 2.10.05": majors as integers, then minor.patch as a float; "=" compares the three
// parts written together as one integer. Nothing for another operator.
std::optional<bool> CompareVersionDis(const std::string& argument,
                                      const std::string& instrumentVersion);
