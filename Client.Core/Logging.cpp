/*
 * Defines the logging categories, each under the dotted name by which filter rules address it.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcApp, "kv.app")
Q_LOGGING_CATEGORY(lcLive, "kv.live")
Q_LOGGING_CATEGORY(lcLoader, "kv.ui.loader")
Q_LOGGING_CATEGORY(lcReply, "kv.reply")
Q_LOGGING_CATEGORY(lcSocial, "kv.social")
Q_LOGGING_CATEGORY(lcSound, "kv.sound")
Q_LOGGING_CATEGORY(lcVillage, "kv.village")
