#pragma once
/* Marks a routine of libtavisto.so as exported with C linkage. */

#ifdef __cplusplus
#define TAVISTO_EXTERN_C extern "C"
#else
#define TAVISTO_EXTERN_C
#endif

#define TAVISTO_API TAVISTO_EXTERN_C __attribute__((visibility("default")))
