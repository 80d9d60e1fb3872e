// Text helpers for clients that present or edit database texts.
#pragma once
#include <cstddef>

#include "CANdbTypes.h"

// A one-line preview of a comment in buffer (of size bytes): leading blanks, tabs
// and line ends skipped, cut at the first line feed, and "..." appended when the
// text goes on. Returns buffer, or null without text or buffer or for size < 4.
const char* CANdbTextPreview(const char* text, size_t size, char* buffer);

// Appends a copy of text to the field (a field without text takes the text).
void CANdbAppendText(CANdbText& field, const char* text);

// Copies the field's text into buffer. A field without text is set to "" first.
// When the text does not fit, its first *size - 1 bytes are copied and terminated,
// *size is set to the size the text needs (length + 1) and that size is returned;
// otherwise the whole text is copied, *size stays and 0 is returned.
size_t CANdbCopyText(CANdbText& field, char* buffer, size_t* size);
