import { WebSocket } from "ws";

/** The data sockets of each account, and what is pushed to them. */
export class EventHub {
  private readonly sockets = new Map<string, Set<WebSocket>>();
  private readonly openedCount = new Map<string, number>();

  add(owner: string, socket: WebSocket): void {
    let own = this.sockets.get(owner);
    if (!own) {
      own = new Set();
      this.sockets.set(owner, own);
    }
    own.add(socket);
    this.openedCount.set(owner, (this.openedCount.get(owner) ?? 0) + 1);
    socket.on("close", () => {
      own.delete(socket);
      if (own.size === 0 && this.sockets.get(owner) === own) this.sockets.delete(owner);
    });
  }

  /** Sends a frame to every open data socket of the account; how many it reached. */
  send(owner: string, frame: string): number {
    let sent = 0;
    for (const socket of this.sockets.get(owner) ?? []) {
      if (socket.readyState !== WebSocket.OPEN) continue;
      socket.send(frame);
      sent++;
    }
    return sent;
  }

  publish(owner: string, event: Record<string, unknown>): number {
    return this.send(owner, JSON.stringify(event));
  }

  open(owner: string): number {
    return this.sockets.get(owner)?.size ?? 0;
  }

  /** Sockets the account opened since the service started. */
  opened(owner: string): number {
    return this.openedCount.get(owner) ?? 0;
  }

  close(owner: string, code: number, reason = ""): number {
    const own = [...(this.sockets.get(owner) ?? [])];
    for (const socket of own) closeSocket(socket, code, reason);
    return own.length;
  }

  closeAll(code: number, reason: string): void {
    for (const own of this.sockets.values()) {
      for (const socket of own) closeSocket(socket, code, reason);
    }
  }
}

/** 1006 stands for a connection cut without a close frame. */
function closeSocket(socket: WebSocket, code: number, reason: string): void {
  if (code === 1006) socket.terminate();
  else socket.close(code, reason);
}
