#include "platform/notifyicon.h"

#include "platform/traymessage.h"

namespace vedomix::platform {

bool NotifyIcon::Shell_NotifyIcon(unsigned action, const NotifyIconData& data) {
    switch (action) {
        case NIM_ADD:
            if (exists_) {
                return false;
            }
            return false;  // no notification area yet
        case NIM_MODIFY:
            if (!exists_) {
                return false;
            }
            data_ = data;
            return true;
        case NIM_DELETE:
            if (!exists_) {
                return false;
            }
            exists_ = false;
            return true;
        default:
            return false;
    }
}

}  // namespace vedomix::platform
