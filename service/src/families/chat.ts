import { randomUUID } from "node:crypto";
import { MAX_TEXT_CHARS } from "../ai/bounds.js";
import { ownerKey, type Principal } from "../auth/principal.js";
import { callerOf } from "../auth/sessions.js";
import type { Family } from "../context.js";
import { HttpError } from "../http/errors.js";
import { bodyObject, boundedLength, optionalText, requireText } from "../http/fields.js";

/** A title needs only the start of what was said; the rest is not kept. */
const KEPT_CHARS = 2_000;
/** Each account's newest conversations; older ones are forgotten. */
const CHATS_PER_OWNER = 200;
/** A conversation serves one title, asked for within seconds; after an hour it is forgotten. */
const CHAT_LIFETIME_MS = 60 * 60_000;

interface Chat {
  owner: string;
  title: string | null;
  body: string;
  createdAt: number;
}

/**
 * Conversations with the assistant, kept in memory for the life of the process: the client uses
 * them only to have a document titled, by the service's `TitleEngine`. Anyone may open anonymous sessions, so the total is bounded too: past it, a new
 * conversation is refused until old ones are forgotten.
 */
class ChatStore {
  /** In creation order, oldest first. */
  private readonly chats = new Map<string, Chat>();
  /** Each owner's ids, oldest first. */
  private readonly byOwner = new Map<string, string[]>();

  constructor(
    private readonly limit: number,
    private readonly now: () => number,
  ) {}

  create(owner: string, title: string | null): string {
    this.forgetExpired();
    const own = this.byOwner.get(owner) ?? [];
    while (own.length >= CHATS_PER_OWNER) this.chats.delete(own.shift()!);
    if (this.chats.size >= this.limit) throw HttpError.of(429, "CHAT_LIMIT");
    const id = randomUUID();
    this.chats.set(id, { owner, title, body: "", createdAt: this.now() });
    own.push(id);
    this.byOwner.set(owner, own);
    return id;
  }

  /** Another account's conversation is as unknown as a missing one. */
  of(owner: string, id: string): Chat {
    this.forgetExpired();
    const chat = this.chats.get(id);
    if (!chat || chat.owner !== owner) throw HttpError.of(404, "CHAT_NOT_FOUND");
    return chat;
  }

  /** The oldest of all is also its owner's oldest: both lists lose their first entries. */
  private forgetExpired(): void {
    const before = this.now() - CHAT_LIFETIME_MS;
    for (const [id, chat] of this.chats) {
      if (chat.createdAt > before) return;
      this.chats.delete(id);
      const own = this.byOwner.get(chat.owner)!;
      own.shift();
      if (own.length === 0) this.byOwner.delete(chat.owner);
    }
  }
}

const ownerOf = (principal: Principal | null) => ownerKey(callerOf(principal));

export const chatFamily: Family = {
  name: "chat",
  migrations: [],
  routes: ({ config, now, titles }) => {
    const store = new ChatStore(config.chatLimit, now);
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
          const content = boundedLength(requireText(b, "content"), "content", MAX_TEXT_CHARS);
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
