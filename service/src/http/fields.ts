import { HttpError } from "./errors.js";

export type JsonObject = Record<string, unknown>;

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The request body as an object; a missing body reads as `{}`. */
export function bodyObject(body: unknown): JsonObject {
  if (body === undefined) return {};
  if (!isObject(body)) throw HttpError.of(400, "BODY_NOT_OBJECT");
  return body;
}

export function requireText(source: JsonObject, field: string): string {
  const value = source[field];
  if (typeof value !== "string" || value.trim() === "") {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value;
}

export function optionalText(source: JsonObject, field: string): string | undefined {
  const value = source[field];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw HttpError.of(422, "MISSING_FIELD", field);
  return value;
}

export function optionalInteger(
  source: JsonObject,
  field: string,
  min: number,
  max: number,
): number | undefined {
  const value = source[field];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isInteger(value) || value < min || value > max) {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value;
}

/** A text of at most `max` characters; a longer one is 422 with a text that gives the bound. */
export function boundedLength<T extends string | undefined>(
  value: T,
  field: string,
  max: number,
): T {
  if (value !== undefined && value.length > max) {
    throw HttpError.of(
      422,
      "TEXT_TOO_LONG",
      `${field} (au plus ${max.toLocaleString("fr-FR")} caractères)`,
    );
  }
  return value;
}

/** A required text that must be one of the given values. */
export function oneOf<T extends string>(
  source: JsonObject,
  field: string,
  values: readonly T[],
): T {
  const value = source[field];
  if (typeof value !== "string" || !(values as readonly string[]).includes(value)) {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value as T;
}

const MAX_MACHINE_ID = 128;

/**
 * An id the client chooses that later names its resource in a path. "." and ".." are dot
 * segments, which every URL drops: nothing could ever read, drain or remove what they name.
 */
export function pathSegmentId<T extends string | undefined>(value: T, field: string): T {
  if (value === "." || value === "..") throw HttpError.of(422, "MISSING_FIELD", field);
  return value;
}

/** A machine's id as the pages send it: opaque text of 1 to 128 characters, not blank. */
export function machineIdOf(source: JsonObject, field: string): string {
  const value = requireText(source, field);
  if (value.length > MAX_MACHINE_ID) throw HttpError.of(422, "MISSING_FIELD", field);
  return pathSegmentId(value, field);
}

/** The same rule for an id taken from the path; refused as 422 like a field of the body. */
export function machineIdParam(raw: string | undefined): string {
  return machineIdOf({ machine_id: raw }, "machine_id");
}
