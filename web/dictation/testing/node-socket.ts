import WebSocket from "ws";
import type { LinkSocket, SocketFactory } from "../transcription-link";

/**
 * Sockets for the suites that run against the local service: the DOM of the test runner has no
 * working WebSocket, and these carry the Origin of a page served by the development server.
 */
export const nodeSocket =
  (origin = "http://localhost:5173"): SocketFactory =>
  (url) =>
    new WebSocket(url, { origin }) as unknown as LinkSocket;
