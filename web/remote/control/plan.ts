import type { RemoteAction, RemoteCommand, RemoteSession } from "./types";

export interface RemotePlan {
  actions: RemoteAction[];
  session: RemoteSession | null;
}

/** The computer's steps for one phone command, given its focus and the session in progress. */
export function planRemoteActions(
  command: RemoteCommand,
  context: { focused: boolean; session: RemoteSession | null },
): RemotePlan {
  const { session } = context;
  if (command.audioSource !== "phone") return { actions: [], session };

  if (command.kind === "start") {
    const surface = context.focused ? "in-app" : "out-of-app";
    const next: RemoteSession = { mode: command.mode, surface, audioSource: "phone" };
    const actions: RemoteAction[] = [
      {
        type: "start-session",
        mode: command.mode,
        surface,
        audioSource: "phone",
        skipLocalMic: true,
      },
    ];
    if (command.mode === "consultation")
      actions.push({ type: "show-ambient-widget", badge: "phone" });
    else if (surface === "out-of-app") actions.push({ type: "show-overlay", mode: command.mode });
    return { actions, session: next };
  }

  if (!session) return { actions: [], session: null };

  if (command.kind === "partial") {
    const partial: RemoteAction = { type: "apply-partial", text: command.text ?? "" };
    if (command.level !== undefined) partial.level = command.level;
    return { actions: [partial], session };
  }

  const text = command.text ?? "";
  const consultation = session.mode === "consultation";
  const actions: RemoteAction[] = [];
  if (session.surface === "out-of-app" && !consultation) {
    if (text.trim() !== "") actions.push({ type: "paste", text });
    actions.push({ type: "hide-overlay" });
  } else {
    const finish: RemoteAction = { type: "finish-in-app", text, mode: session.mode };
    if (command.recordId) finish.recordId = command.recordId;
    actions.push(finish);
  }
  if (consultation) actions.push({ type: "hide-ambient-widget" });
  actions.push({ type: "stop-session" });
  return { actions, session: null };
}
