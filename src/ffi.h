/* The C boundary between the Rust binding and the engine. No C++ exception
 * crosses it: every call returns a status and a buffer. */
#ifndef TARNVEC_FFI_H
#define TARNVEC_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TARNVEC_MACRO_ULE = 1,
  TARNVEC_MACRO_VARULE = 2,
  TARNVEC_MACRO_MAKE_ULE = 3,
  TARNVEC_MACRO_MAKE_VARULE = 4,
};

enum {
  TARNVEC_STATUS_TOKENS = 0,         /* *out holds the encoded output tokens */
  TARNVEC_STATUS_INTERNAL_ERROR = 1, /* *out holds a UTF-8 message */
};

/* Runs one macro. `attr` is empty for the derives. Both streams use span ids
 * below `span_count`. The buffer in *out is owned by the caller and released
 * with tarnvec_free. */
int tarnvec_expand(uint32_t macro_kind, const uint8_t* attr, size_t attr_len,
                   const uint8_t* item, size_t item_len, uint32_t span_count,
                   uint8_t** out, size_t* out_len);

void tarnvec_free(uint8_t* data, size_t len);

#ifdef __cplusplus
}
#endif

#endif
