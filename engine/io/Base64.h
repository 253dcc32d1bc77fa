#pragma once

namespace engine {

/// Decodes base64 text into a new malloc'd block that the caller frees, even when it holds no
/// bytes. Bytes outside the alphabet are skipped and "=" ends the text. Returns the number of
/// bytes decoded, or 0 with `*out` null when the text is incomplete.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

/// Decodes into `output`, which has room for inputLength * 3 / 4 bytes, and sets `*outputLength`
/// to the bytes written. Returns the number of errors (0 or 1).
int decodeBase64Block(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                      unsigned int* outputLength);

}  // namespace engine
