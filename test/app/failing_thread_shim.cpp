// Preloaded into the program: no thread can be started, as under a limit
// on processes, whoever asks.
#include <cerrno>
#include <pthread.h>

extern "C" int pthread_create(pthread_t* /*thread*/, const pthread_attr_t* /*attributes*/, void* (* /*start*/)(void*),
                              void* /*argument*/)
{
    return EAGAIN;
}
