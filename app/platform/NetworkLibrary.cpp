#include "platform/NetworkLibrary.h"

#include <curl/curl.h>

void prepareNetworkLibrary()
{
    // Once is enough; a failure here leaves the library to try again itself
    // when a stream is opened, as it would have without this call.
    [[maybe_unused]] static const bool prepared = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
}
