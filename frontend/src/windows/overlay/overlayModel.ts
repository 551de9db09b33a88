// What the overlay panel shows, from the stored macros and its settings: the four macros
// its launcher offers, the search hits, and the look and timing its settings ask for.
// Everything here is a plain function of its inputs, so the rules can be checked alone.
export const OFFERED_COUNT = 4
export const SEARCH_HIT_COUNT = 8
export const DEFAULT_HIDE_DELAY_MS = 3000
export const DEFAULT_OPACITY = 95
export const RELOAD_DEBOUNCE_MS = 250
export const CLOCK_TICK_MS = 1000
export const PANEL_ALPHA_FACTOR = 0.82
export const DEFAULT_ICON_COLOR = '#8b6cf6'

export type OverlayDisplayMode = 'normal' | 'always' | 'autoHide'
export type OverlayCorner = 'topLeft' | 'topRight' | 'bottomLeft' | 'bottomRight'
export type SelectionMode = 'automatic' | 'manual'

/** The members of a stored macro the panel reads. */
export interface OverlayMacro {
  id: string
  name: string
  is_enabled: boolean
  is_favorite?: boolean
  execution_count?: number
  last_opened?: number | null
  updated_at?: number
  icon_color?: string | null
  actions_count?: number
  shortcut?: string | null
}

/** A run under way; `startedAt` in ms since the epoch. */
export interface RunningEntry {
  executionId: string
  macroId: string
  macroName: string
  startedAt: number
}

export function displayModeFrom(value: string | null | undefined): OverlayDisplayMode {
  return value === 'always' || value === 'autoHide' ? value : 'normal'
}

/** "overlay.hideDelaySeconds" in ms: a finite number of at least 1 second, else 3 s. */
export function hideDelayMsFrom(value: string | null | undefined): number {
  const seconds = value === null || value === undefined || value.trim() === '' ? NaN : Number(value)
  return Number.isFinite(seconds) && seconds >= 1 ? seconds * 1000 : DEFAULT_HIDE_DELAY_MS
}

/** "overlay.opacity" in percent: a finite number from 55 to 100, else 95. */
export function opacityFrom(value: string | null | undefined): number {
  const percent = value === null || value === undefined || value.trim() === '' ? NaN : Number(value)
  return Number.isFinite(percent) && percent >= 55 && percent <= 100 ? percent : DEFAULT_OPACITY
}

/**
 * Whether the window under the page is opaque: the shell says so with "opaque=1" in the
 * page's address when no compositing manager blends it with what lies below.
 */
export function opaqueWindowFrom(search: string): boolean {
  return new URLSearchParams(search).get('opaque') === '1'
}

/** The panel's background alpha for an opacity in percent. */
export function panelAlpha(opacity: number): number {
  return Math.round((opacity / 100) * PANEL_ALPHA_FACTOR * 1000) / 1000
}

export function cornerFrom(value: string | null | undefined): OverlayCorner {
  return value === 'topLeft' || value === 'bottomLeft' || value === 'bottomRight' ? value : 'topRight'
}

export function selectionModeFrom(value: string | null | undefined): SelectionMode {
  return value === 'manual' ? 'manual' : 'automatic'
}

/** "overlay.selectedMacroIds": a JSON array; its texts are the ids, anything else an empty list. */
export function selectedIdsFrom(value: string | null | undefined): string[] {
  if (typeof value !== 'string') return []
  try {
    const parsed: unknown = JSON.parse(value)
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === 'string') : []
  } catch {
    return []
  }
}

export function enabledMacros(macros: readonly OverlayMacro[]): OverlayMacro[] {
  return macros.filter((macro) => macro.is_enabled === true)
}

function recency(macro: OverlayMacro): number {
  return macro.last_opened ?? macro.updated_at ?? 0
}

/** Favourites first, then the most runs, then the most recently opened (or updated). */
export function automaticPick(macros: readonly OverlayMacro[]): OverlayMacro[] {
  return enabledMacros(macros)
    .sort(
      (a, b) =>
        Number(b.is_favorite === true) - Number(a.is_favorite === true) ||
        (b.execution_count ?? 0) - (a.execution_count ?? 0) ||
        recency(b) - recency(a),
    )
    .slice(0, OFFERED_COUNT)
}

export function offeredMacros(
  macros: readonly OverlayMacro[],
  mode: SelectionMode,
  selectedIds: readonly string[],
): OverlayMacro[] {
  if (mode === 'automatic') return automaticPick(macros)
  const byId = new Map(macros.map((macro) => [macro.id, macro]))
  return selectedIds
    .map((id) => byId.get(id))
    .filter((macro): macro is OverlayMacro => macro !== undefined && macro.is_enabled === true)
    .slice(0, OFFERED_COUNT)
}

export function shownMacros(
  macros: readonly OverlayMacro[],
  search: string,
  mode: SelectionMode,
  selectedIds: readonly string[],
): OverlayMacro[] {
  const needle = search.trim().toLocaleLowerCase()
  if (needle === '') return offeredMacros(macros, mode, selectedIds)
  return enabledMacros(macros)
    .filter((macro) => macro.name.toLocaleLowerCase().includes(needle))
    .slice(0, SEARCH_HIT_COUNT)
}

/** Whole minutes, ":" and two-digit seconds since `startedAt`; never below 0:00. */
export function elapsedText(startedAt: number, now: number): string {
  const seconds = Math.max(0, Math.floor((now - startedAt) / 1000))
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`
}
