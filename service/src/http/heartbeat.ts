import type { WebSocket, WebSocketServer } from "ws";
import type { Logger } from "../log.js";

/**
 * Pings every socket of `wss` each period and terminates one that has not answered the
 * previous ping: a half-open socket (a peer gone to sleep, a dropped network) would otherwise
 * linger for good. What a terminated socket held (a recording) stays as it was, to be resumed.
 * Returns the function that stops the heartbeat.
 */
export function startHeartbeat(wss: WebSocketServer, periodS: number, log: Logger): () => void {
  const awaitingPong = new WeakMap<WebSocket, boolean>();
  const timer = setInterval(() => {
    for (const ws of wss.clients) {
      if (!awaitingPong.has(ws)) ws.on("pong", () => awaitingPong.set(ws, false));
      if (awaitingPong.get(ws)) {
        log.info("socket terminated: no answer to the last ping");
        ws.terminate();
        continue;
      }
      awaitingPong.set(ws, true);
      ws.ping();
    }
  }, periodS * 1000);
  timer.unref();
  return () => clearInterval(timer);
}
