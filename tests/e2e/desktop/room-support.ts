// What the account room's scenario and its caret figures share: the program signed in with its
// room open, the GTK test window's entry focused with a text, and a phone of the same account
// played by a socket of the test.
import { WebSocket } from "ws";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor } from "../../../scripts/harness/app";
import { invoke } from "../../../scripts/harness/webdriver";
import { fillEntry, startSignedInDesk, xdotool, type TestService } from "./dictation-support";

/** How often a paired phone asks for the caret. */
export const ASK_EVERY_MS = 2_000;

interface RoomMessage {
  type: string;
  [field: string]: unknown;
}

/** A phone in the account's room: keeps every message it is sent. */
export class RoomPhone {
  readonly messages: RoomMessage[] = [];
  private constructor(private readonly ws: WebSocket) {
    ws.on("message", (raw) => this.messages.push(JSON.parse(raw.toString()) as RoomMessage));
  }

  static async join(service: TestService, user: TestUser, token: string): Promise<RoomPhone> {
    const query = new URLSearchParams({
      device: "mobile",
      device_instance: "test-phone",
      token,
      session: user.professional_id,
    });
    const ws = new WebSocket(`${service.url.replace(/^http/, "ws")}/ws/voice-recognition?${query}`);
    const phone = new RoomPhone(ws);
    await new Promise<void>((resolve, reject) => {
      ws.once("open", () => resolve());
      ws.once("error", reject);
    });
    return phone;
  }

  relay(payload: object): void {
    this.ws.send(JSON.stringify({ type: "relay", ...payload }));
  }

  /** Asks for the caret now and every 2 s, as a paired phone does; returns the stop. */
  keepAsking(): () => void {
    this.relay({ kind: "caret_request" });
    const timer = setInterval(() => this.relay({ kind: "caret_request" }), ASK_EVERY_MS);
    return () => clearInterval(timer);
  }

  /** The "caret_context" payloads relayed to it, oldest first. */
  caretContexts(): Record<string, unknown>[] {
    return this.messages
      .filter((m) => m.type === "peer_event")
      .map((m) => m.payload as Record<string, unknown>)
      .filter((p) => p.kind === "caret_context");
  }

  close(): void {
    this.ws.close(1000);
  }
}

/**
 * The program signed in to a new account with its room open (the professional id in the stored
 * user), the focus tracker running, and the test window's entry focused holding `entryText`,
 * which the program can read at the caret.
 */
export async function startRoomDesk(prefix: string, entryText: string) {
  const desk = await startSignedInDesk(prefix, {
    profile: (user) => ({ professionalId: user.professional_id }),
    beforeWindow: async (driver) => {
      // The focus tracker learns the focus from the changes it sees once it runs: started before
      // the test window, it sees the entry take the focus.
      await invoke(driver.session, "accessibility_permission_granted", {});
      // Its registration on the bus takes a moment; a window mapped sooner goes unseen.
      await new Promise((r) => setTimeout(r, 1500));
    },
  });
  const { service, user } = desk;
  const phones: RoomPhone[] = [];
  const stop = async () => {
    for (const phone of phones) phone.close();
    await desk.stop();
  };
  try {
    await fillEntry(desk.window, entryText);
    // The caret can be read: silence afterwards is the relay's choice, not a failing read.
    let unread = Date.now();
    await waitFor("the entry read at the caret", async () => {
      const read = await invoke(desk.driver.session, "read_caret_window", {});
      const text = (read.value as { windowText?: string } | undefined)?.windowText;
      if (read.ok && text === entryText) return true;
      // A tracker still registering on a loaded desktop misses the entry taking the focus: the
      // focus leaves it and comes back, which it hears.
      if (Date.now() - unread > 4_000) {
        xdotool("key", "Tab");
        xdotool("key", "ctrl+shift+Tab");
        unread = Date.now();
      }
      return undefined;
    });
  } catch (error) {
    await stop();
    throw error;
  }
  /** Payloads relayed in the rooms so far, per kind. */
  const relays = async () =>
    ((await service.control("GET", "/relays")) as { relays: Record<string, number> }).relays;
  /** A phone of the account, on a session of its own, joins the room; its token too. */
  const joinPhone = async () => {
    const { access_token: token } = (await service.control(
      "POST",
      `/users/${user.user_id}/sign-in`,
    )) as { access_token: string };
    const phone = await RoomPhone.join(service, user, token);
    phones.push(phone);
    return { phone, token };
  };
  return { ...desk, relays, joinPhone, stop };
}
