export const VIEWS: string[];
export const BUDGET_FILE: string;
export interface WindowFigures {
  files: { path: string; bytes: number }[];
  total: number;
}
export interface Budget {
  windows: Record<string, { limit: number }>;
}
export function brotliSize(bytes: Uint8Array): number;
export function firstPaintFiles(dist: string, view: string): Promise<string[]>;
export function measure(dist: string): Promise<Record<string, WindowFigures>>;
export function readBudget(path?: string): Budget;
export function overBudget(measured: Record<string, WindowFigures>, budget: Budget): string[];
