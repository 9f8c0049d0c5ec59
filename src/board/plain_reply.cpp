/*
 * Builds a short route reply whose body always ends in a newline.
 */
#include "board/plain_reply.h"

HttpReply PlainReply(int status, std::string text) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(text);
  if (!reply.body.ends_with('\n')) reply.body += '\n';
  return reply;
}
