// A WebSocket frame as a browser sends it: masked (unless asked not to), with the 7-bit or
// 16-bit payload length.
#pragma once

#include <string>

inline std::string ws_client_frame(int op, const std::string &payload, bool fin = true, bool mask = true)
{
    std::string f;
    f += (char)((fin ? 0x80 : 0) | op);
    const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
    int m = mask ? 0x80 : 0;
    if (payload.size() <= 125) {
        f += (char)(m | (int)payload.size());
    } else {
        f += (char)(m | 126);
        f += (char)(payload.size() >> 8);
        f += (char)(payload.size() & 255);
    }
    if (mask)
        f.append((const char *)key, 4);
    for (size_t i = 0; i < payload.size(); i++)
        f += (char)(payload[i] ^ (mask ? key[i & 3] : 0));
    return f;
}
