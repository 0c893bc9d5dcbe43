#pragma once

#include <QLoggingCategory>

// Every logging category of the client, in one place ("kv.*" rules switch them).
Q_DECLARE_LOGGING_CATEGORY(lcApp) // kv.app: work that ended with an exception
Q_DECLARE_LOGGING_CATEGORY(lcLive) // kv.live: the push channel
Q_DECLARE_LOGGING_CATEGORY(lcLoader) // kv.ui.loader: layout files
Q_DECLARE_LOGGING_CATEGORY(lcReply) // kv.reply: lists a reply holds past their bound
Q_DECLARE_LOGGING_CATEGORY(lcSocial) // kv.social: provider sign-in
Q_DECLARE_LOGGING_CATEGORY(lcSound) // kv.sound: the sound backend
Q_DECLARE_LOGGING_CATEGORY(lcVillage) // kv.village: the village screen's reads
