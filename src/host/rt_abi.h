/* The boundary between the program and its run-time support module: one
   exported entry point returning a table of plain C function pointers.
   Nothing of C++ crosses it: no type, exception or allocator. Every call
   that can fail returns 0 on success, or non-zero with the failure written
   into a kelvato_rt_status. Members are only ever appended; the loader
   refuses a version or table size it does not know. */
#ifndef KELVATO_HOST_RT_ABI_H_
#define KELVATO_HOST_RT_ABI_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KELVATO_RT_ABI_VERSION 1u
#define KELVATO_RT_ENTRY "kelvato_rt_entry"
#define KELVATO_RT_MODULE "libkelvato-rt.so"

enum { KELVATO_RT_MESSAGE_SIZE = 1024 };

/* Why a call failed: the failure kind's number, the signal of an
   interruption, and the reason as a NUL-terminated text. */
typedef struct kelvato_rt_status {
  int kind;
  int signal;
  char message[KELVATO_RT_MESSAGE_SIZE];
} kelvato_rt_status;

/* Receives bytes of a text the module hands back (an environment value). */
typedef void (*kelvato_rt_append)(void* sink, const char* data, size_t size);

typedef struct kelvato_rt_table {
  uint32_t abi_version;
  uint32_t table_size;

  int (*create)(int argc, char** argv, void** host, kelvato_rt_status* status);
  void (*destroy)(void* host);

  int (*open_for_reading)(void* host, const char* path, size_t path_size, void** file,
                          kelvato_rt_status* status);
  int (*create_for_writing)(void* host, const char* path, size_t path_size, void** file,
                            kelvato_rt_status* status);
  int (*file_read)(void* host, void* file, char* buffer, size_t size, size_t* got,
                   kelvato_rt_status* status);
  int (*file_read_at)(void* host, void* file, uint64_t offset, char* buffer, size_t size,
                      size_t* got, kelvato_rt_status* status);
  int (*file_write)(void* host, void* file, const char* data, size_t size,
                    kelvato_rt_status* status);
  int (*file_sync)(void* host, void* file, kelvato_rt_status* status);
  int (*file_close)(void* host, void* file, kelvato_rt_status* status);
  void (*file_release)(void* host, void* file); /* closes quietly when still open */

  int (*environment)(void* host, const char* name, size_t name_size, void* sink,
                     kelvato_rt_append append, kelvato_rt_status* status);
  int (*command_line_text)(void* host, void* sink, kelvato_rt_append append,
                           kelvato_rt_status* status);

  int (*terminal_clear)(void* host, uint8_t foreground, uint8_t background,
                        kelvato_rt_status* status);
  int (*terminal_text)(void* host, int column, const char* bytes, size_t size, uint8_t foreground,
                       uint8_t background, kelvato_rt_status* status);
  int (*terminal_line_end)(void* host, kelvato_rt_status* status);
  int (*terminal_flush)(void* host, kelvato_rt_status* status);
  void (*terminal_finish)(void* host);

  int (*start_tone)(void* host, double hertz, double seconds, kelvato_rt_status* status);
  double (*monotonic_seconds)(void* host);
  int64_t (*local_time_of_day_micros)(void* host);
  void (*sleep_for)(void* host, double seconds);
  int (*pending_signal)(void* host);
} kelvato_rt_table;

/* The one exported symbol of the module. */
const kelvato_rt_table* kelvato_rt_entry(void);
typedef const kelvato_rt_table* (*kelvato_rt_entry_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* KELVATO_HOST_RT_ABI_H_ */
