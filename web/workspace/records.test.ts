import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  documentFromWire,
  documentRequestBody,
  documentsFromWireList,
  normalizeLocalDocument,
  parseLocalDocuments,
  pushRequestBody,
} from "./records";

const NOW = "2026-03-01T10:00:00.000Z";
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(NOW));
});
afterEach(() => vi.useRealTimers());

const wire = (id: string) => ({ id, title: id, html_content: `<p>${id}</p>` });

describe("local records with missing or wrong fields", () => {
  it.each([
    ["not an object", "x", null],
    ["a list", [{ id: "a" }], null],
    ["no id", { title: "t" }, null],
    ["an empty id", { id: "" }, null],
    ["a numeric id", { id: 3 }, null],
    [
      "only an id",
      { id: "a" },
      {
        id: "a",
        documentType: "orvane",
        title: "Sans titre",
        textContent: "",
        htmlContent: "<p></p>",
        createdAt: NOW,
        updatedAt: NOW,
        status: "draft",
      },
    ],
    [
      "fields of the wrong types",
      {
        id: "b",
        documentType: "autre",
        title: 7,
        htmlContent: 9,
        textContent: "",
        createdAt: "2026-01-01",
        updatedAt: null,
        status: "READY",
      },
      {
        id: "b",
        documentType: "orvane",
        title: "Sans titre",
        textContent: "",
        htmlContent: "<p></p>",
        createdAt: "2026-01-01",
        updatedAt: "2026-01-01",
        status: "draft",
      },
    ],
    [
      "an empty text derived from the HTML",
      { id: "c", title: " Lettre ", htmlContent: "<p>x</p><p>y</p>", status: "ready" },
      {
        id: "c",
        documentType: "orvane",
        title: "Lettre",
        textContent: "x\ny",
        htmlContent: "<p>x</p><p>y</p>",
        createdAt: NOW,
        updatedAt: NOW,
        status: "ready",
      },
    ],
  ])("%s", (_name, value, expected) => {
    expect(normalizeLocalDocument(value)).toEqual(expected);
  });
});

describe("a snapshot of junk loads as its valid elements only", () => {
  it.each([
    [null, []],
    ["", []],
    ["{not json", []],
    ['{"id":"a"}', []],
    ["42", []],
    ['[1, "x", null, {"title":"t"}, {"id":"a"}, {"id":""}, {"id":"b"}]', ["a", "b"]],
  ])("%j", (json, ids) => {
    expect(parseLocalDocuments(json).map((doc) => doc.id)).toEqual(ids);
  });
});

describe("service lists of every shape", () => {
  it.each([
    ["a bare array", [wire("a"), wire("b")], ["a", "b"]],
    ["records", { records: [wire("a")] }, ["a"]],
    ["documents", { documents: [wire("a")], items: [wire("b")] }, ["a"]],
    ["items", { items: [wire("b")] }, ["b"]],
    ["data", { data: [wire("c")] }, ["c"]],
    ["a present but empty first field", { records: [], data: [wire("c")] }, []],
    ["a first field that is not a list", { documents: { a: 1 }, data: [wire("c")] }, []],
    ["an object without a list", { total: 3 }, []],
    ["null", null, []],
    ["a string", "documents", []],
    ["junk elements", [null, 3, "a", { title: "no id" }, { id: 5 }, wire("d")], ["d"]],
  ])("%s", (_name, body, ids) => {
    expect(documentsFromWireList(body).map((doc) => doc.id)).toEqual(ids);
  });
});

describe("service form", () => {
  it.each([
    [
      "complete",
      {
        id: "a",
        document_type: "orvane",
        title: "Lettre",
        text_content: "t",
        html_content: "<p>h</p>",
        created_at: "2026-01-01T00:00:00Z",
        updated_at: "2026-01-02T00:00:00Z",
        status: "ready",
      },
      {
        title: "Lettre",
        textContent: "t",
        htmlContent: "<p>h</p>",
        createdAt: "2026-01-01T00:00:00Z",
        updatedAt: "2026-01-02T00:00:00Z",
        status: "ready",
      },
    ],
    [
      "blank HTML, no text, empty times, odd status",
      {
        id: "a",
        title: "  ",
        html_content: "  ",
        created_at: "",
        updated_at: "",
        status: "archived",
      },
      {
        title: "Sans titre",
        textContent: "",
        htmlContent: "<p></p>",
        createdAt: NOW,
        updatedAt: NOW,
        status: "draft",
      },
    ],
    [
      "no text: derived",
      { id: "a", html_content: "<p>a</p><p>b</p>", created_at: "2026-01-01T00:00:00Z" },
      { textContent: "a\nb", createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-01T00:00:00Z" },
    ],
  ])("%s", (_name, body, fields) => {
    expect(documentFromWire(body)).toMatchObject({ id: "a", ...fields });
  });

  it("a request carries the normalised title; a push adds identity and times", () => {
    expect(documentRequestBody({ htmlContent: "<p>a</p>" })).toEqual({
      document_type: "orvane",
      title: "Sans titre",
      text_content: "a",
      html_content: "<p>a</p>",
    });
    const record = documentFromWire({
      id: "x",
      title: "T",
      html_content: "<p>b</p>",
      created_at: "2026-01-01T00:00:00Z",
      updated_at: "2026-01-03T00:00:00Z",
      status: "ready",
    });
    expect(pushRequestBody(record)).toEqual({
      document_type: "orvane",
      title: "T",
      text_content: "b",
      html_content: "<p>b</p>",
      id: "x",
      created_at: "2026-01-01T00:00:00Z",
      updated_at: "2026-01-03T00:00:00Z",
      status: "ready",
    });
  });
});
