// The inside of libquillstone-play.so: the platform's channel, made on request.

#include "cli/PlayModule.h"
#include "platform/PlatformMciChannel.h"

extern "C" __attribute__((visibility("default"))) qs::MciChannel* quillstone_play_channel()
{
    return new qs::PlatformMciChannel();
}
