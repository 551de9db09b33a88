// Every window loads the same page; the address query says which root it gets.

export type WindowMode = 'countdown' | 'recordingPanel' | 'overlay' | 'main'

const SMALL_WINDOW_MODES = ['countdown', 'recordingPanel', 'overlay'] as const

/** A parameter counts only when its value is exactly "1"; the first match wins. */
export function windowModeFromQuery(search: string): WindowMode {
  const params = new URLSearchParams(search)
  return SMALL_WINDOW_MODES.find((mode) => params.get(mode) === '1') ?? 'main'
}

export function isMainWindow(mode: WindowMode): boolean {
  return mode === 'main'
}
