import type { IncomingHttpHeaders } from "node:http";
import type { Principal } from "../auth/principal.js";

/** "none": open; "user": a valid access token; "any": an access token or an anonymous session. */
export type AuthMode = "none" | "user" | "any";

export interface ApiRequest {
  method: string;
  path: string;
  params: Record<string, string>;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  /** The parsed JSON body; undefined when the request had none. */
  body: unknown;
  principal: Principal | null;
}

/** A body of undefined answers 204 without content; a Buffer goes out as it is. */
export interface ApiResult {
  status?: number;
  body?: unknown;
  /** For a Buffer body. */
  contentType?: string;
  /** A redirection's target: the answer goes out without a body. */
  location?: string;
}

export interface Route {
  method: "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
  path: string;
  /** Name under which test controls and the request log know this route, e.g. "auth.refresh". */
  operation: string;
  auth: AuthMode;
  handle(request: ApiRequest): ApiResult | Promise<ApiResult>;
}

interface CompiledRoute {
  route: Route;
  pattern: RegExp;
  names: string[];
}

export type RouteMatch =
  | { kind: "found"; route: Route; params: Record<string, string> }
  | { kind: "wrong-method"; allowed: string[] }
  | { kind: "none" };

function compile(route: Route): CompiledRoute {
  const names: string[] = [];
  const source = route.path
    .split("/")
    .map((segment) => {
      if (!segment.startsWith(":")) return segment.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
      names.push(segment.slice(1));
      return "([^/]+)";
    })
    .join("/");
  return { route, pattern: new RegExp(`^${source}$`), names };
}

export class Router {
  private readonly routes: CompiledRoute[] = [];

  add(routes: Route[]): void {
    for (const route of routes) {
      const clash = this.routes.find(
        (r) => r.route.method === route.method && r.route.path === route.path,
      );
      if (clash) throw new Error(`route ${route.method} ${route.path} registered twice`);
      this.routes.push(compile(route));
    }
  }

  match(method: string, path: string): RouteMatch {
    const allowed: string[] = [];
    for (const { route, pattern, names } of this.routes) {
      const m = pattern.exec(path);
      if (!m) continue;
      if (route.method !== method) {
        allowed.push(route.method);
        continue;
      }
      const params: Record<string, string> = {};
      try {
        names.forEach((name, i) => {
          params[name] = decodeURIComponent(m[i + 1] ?? "");
        });
      } catch {
        return { kind: "none" }; // a malformed escape names no resource
      }
      return { kind: "found", route, params };
    }
    return allowed.length ? { kind: "wrong-method", allowed } : { kind: "none" };
  }
}
