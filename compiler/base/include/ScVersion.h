// Version numbers of the compiler and of the container format it writes.
#pragma once

constexpr int kCompilerMajor = 3;
constexpr int kCompilerMinor = 13;
constexpr int kCompilerBuild = 305;
constexpr const char* kCompilerVersionText = "3.13.305";

constexpr int kFileMajor = 1;
constexpr int kFileMinor = 0;
constexpr int kFileBuild = 0;
