// A paired phone's dictation pasted by the real program: the phone's commands posted to the
// local service's mailbox, the program signed in to the same account, and the GTK test window's
// entry focused as the application in use.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { entryText, landing, startPhoneRemoteDesk, within10s } from "./dictation-support";

describe("phone remote control in the desktop program", () => {
  let desk: Awaited<ReturnType<typeof startPhoneRemoteDesk>>;

  beforeAll(async () => {
    desk = await startPhoneRemoteDesk("orvane-remote-control-");
  });
  afterAll(() => desk?.stop());

  it("pastes a phone's final text into the focused entry, and nothing of what is no command", async () => {
    const text = "Bonjour Madame, la toux persiste.";
    const landed = landing(desk.window, text);
    await desk.phone({ kind: "start" });
    await desk.phone({ kind: "stop", text: "jamais d’ailleurs", audioSource: "mac" });
    await desk.phone({ kind: "pause", text: "jamais en pause" });
    await desk.phone({ kind: "partial", text: "Bonjour" });
    await desk.phone({ kind: "stop", text });
    await within10s(landed, "no text");
    expect(entryText(desk.window)).toBe(text);
  });
});
