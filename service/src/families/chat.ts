import { randomUUID } from "node:crypto";
import { ownerKey, type Principal } from "../auth/principal.js";
import { callerOf } from "../auth/sessions.js";
import type { Family } from "../context.js";
import { HttpError } from "../http/errors.js";
import { bodyObject, optionalText, requireText } from "../http/fields.js";

/** A title needs only the start of what was said; the rest is not kept. */
const KEPT_CHARS = 2_000;
/** Each account's newest conversations; older ones are forgotten. */
const CHATS_PER_OWNER = 200;

interface Chat {
  owner: string;
  title: string | null;
  body: string;
}

/**
 * Conversations with the assistant, kept in memory for the life of the process: the client uses
 * them only to have a document titled, by the service's `TitleEngine`.
 */
class ChatStore {
  private readonly chats = new Map<string, Chat>();

  create(owner: string, title: string | null): string {
    const id = randomUUID();
    this.chats.set(id, { owner, title, body: "" });
    const own = [...this.chats].filter(([, c]) => c.owner === owner);
    for (const [oldId] of own.slice(0, Math.max(0, own.length - CHATS_PER_OWNER))) {
      this.chats.delete(oldId);
    }
    return id;
  }

  /** Another account's conversation is as unknown as a missing one. */
  of(owner: string, id: string): Chat {
    const chat = this.chats.get(id);
    if (!chat || chat.owner !== owner) throw HttpError.of(404, "CHAT_NOT_FOUND");
    return chat;
  }
}

const ownerOf = (principal: Principal | null) => ownerKey(callerOf(principal));

export const chatFamily: Family = {
  name: "chat",
  migrations: [],
  routes: ({ titles }) => {
    const store = new ChatStore();
    return [
      {
        method: "POST",
        path: "/api/v1/chat",
        operation: "chat.create",
        auth: "any",
        handle: ({ body, principal }) => {
          const title = optionalText(bodyObject(body), "title") ?? null;
          const id = store.create(ownerOf(principal), title);
          return { status: 201, body: { id, title } };
        },
      },
      {
        method: "POST",
        path: "/api/v1/chat/:id/messages",
        operation: "chat.message",
        auth: "any",
        handle: ({ params, body, principal }) => {
          const chat = store.of(ownerOf(principal), params.id ?? "");
          const b = bodyObject(body);
          const content = requireText(b, "content");
          const attachments = b.attachment_ids;
          if (attachments !== undefined && !Array.isArray(attachments)) {
            throw HttpError.of(422, "MISSING_FIELD", "attachment_ids");
          }
          chat.body = `${chat.body} ${content}`.trim().slice(0, KEPT_CHARS);
          return { status: 201, body: { id: randomUUID(), role: "user" } };
        },
      },
      {
        method: "POST",
        path: "/api/v1/chat/:id/generate-title",
        operation: "chat.title",
        auth: "any",
        handle: async ({ params, principal }) => {
          const chat = store.of(ownerOf(principal), params.id ?? "");
          chat.title = await titles.title(chat.body);
          return { body: { id: params.id, title: chat.title } };
        },
      },
    ];
  },
};
