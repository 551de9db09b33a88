// The set of open tabs, kept in local storage so that the next start opens
// them again in their order with the same active one.
import type { ViewMode } from './types'

export const SESSION_KEY = 'velto.macroSession.v1'

export interface SavedTab {
  macroId: string
  viewMode: ViewMode
}

export interface SavedSession {
  tabs: SavedTab[]
  activeMacroId: string | null
}

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined
  } catch {
    return undefined
  }
}

/** The saved set, or null when there is none or it cannot be read. */
export function readSession(): SavedSession | null {
  let text: string | null | undefined
  try {
    text = storage()?.getItem(SESSION_KEY)
  } catch {
    return null
  }
  if (typeof text !== 'string') return null
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch {
    return null
  }
  if (!value || typeof value !== 'object' || !Array.isArray((value as SavedSession).tabs)) return null
  const raw = value as { tabs: unknown[]; activeMacroId?: unknown }
  const tabs = raw.tabs.flatMap((entry): SavedTab[] => {
    if (!entry || typeof entry !== 'object') return []
    const { macroId, viewMode } = entry as Record<string, unknown>
    if (typeof macroId !== 'string' || macroId === '') return []
    return [{ macroId, viewMode: viewMode === 'graph' ? 'graph' : 'list' }]
  })
  return { tabs, activeMacroId: typeof raw.activeMacroId === 'string' ? raw.activeMacroId : null }
}

/** A write that the storage refuses (full, disabled) is dropped. */
export function writeSession(session: SavedSession): void {
  try {
    storage()?.setItem(SESSION_KEY, JSON.stringify(session))
  } catch {
    // The tabs simply do not come back at the next start.
  }
}
