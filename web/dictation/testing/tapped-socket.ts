import type { LinkSocket, SocketFactory } from "../transcription-link";

export type SocketTap =
  { kind: "close"; code: number; at: number } | { kind: "ack"; seq: number; at: number };

const OPEN = 1;
const CLOSING = 2;

/**
 * The sockets of `inner`, with every close and acknowledgement told to `tap` as it comes, and
 * read as a page's socket: one cut without a close frame stays open until its close event,
 * where Node's says "closing" from the moment the peer's end arrives.
 */
export function tappedSockets(
  inner: SocketFactory,
  tap: (event: SocketTap) => void,
): SocketFactory {
  return (url) => {
    const ws = inner(url);
    let closeAsked = false;
    const socket: LinkSocket = {
      get readyState() {
        return ws.readyState === CLOSING && !closeAsked ? OPEN : ws.readyState;
      },
      onopen: null,
      onclose: null,
      onerror: null,
      onmessage: null,
      send: (data) => ws.send(data),
      close: (code, reason) => {
        closeAsked = true;
        ws.close(code, reason);
      },
    };
    ws.onopen = (event) => socket.onopen?.(event);
    ws.onerror = (event) => socket.onerror?.(event);
    ws.onclose = (event) => {
      tap({ kind: "close", code: Number(event.code), at: performance.now() });
      socket.onclose?.(event);
    };
    ws.onmessage = (event) => {
      const at = performance.now();
      socket.onmessage?.(event);
      try {
        const message = JSON.parse(String(event.data));
        if (message.type === "audio_received")
          tap({ kind: "ack", seq: Number(message.data.sequence_number), at });
      } catch {
        // the link reports what it cannot read
      }
    };
    return socket;
  };
}
