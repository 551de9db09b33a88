// Delay amounts as the list shows and edits them.
export type DelayUnit = 'ms' | 's' | 'min'

export interface DelayValue {
  duration: number
  unit: DelayUnit
}

export function convertToMilliseconds(minutes: number, seconds: number, milliseconds: number): number {
  return minutes * 60000 + seconds * 1000 + milliseconds
}

export function convertFromMilliseconds(ms: number): { minutes: number; seconds: number; milliseconds: number } {
  const minutes = Math.floor(ms / 60000)
  const seconds = Math.floor((ms - minutes * 60000) / 1000)
  return { minutes, seconds, milliseconds: ms - minutes * 60000 - seconds * 1000 }
}

export function convertDelayToMilliseconds(delay: { duration: number; unit?: string }): number {
  if (delay.unit === 'min') return delay.duration * 60000
  if (delay.unit === 's') return delay.duration * 1000
  return delay.duration
}

export function getBestUnit(ms: number): DelayValue {
  if (ms >= 60000 && ms % 60000 === 0) return { duration: ms / 60000, unit: 'min' }
  if (ms >= 1000 && ms % 1000 === 0) return { duration: ms / 1000, unit: 's' }
  return { duration: ms, unit: 'ms' }
}

export function formatTime(ms: number): string {
  if (ms >= 86400000) return `${Math.round(ms / 86400000)}d`
  if (ms >= 3600000) return `${Math.round(ms / 3600000)}h`
  if (ms >= 60000) return `${Math.round(ms / 60000)}m`
  if (ms >= 1000) return `${Math.round(ms / 1000)}s`
  return `${Math.round(ms)}ms`
}

export function useDelayUnits() {
  return { convertToMilliseconds, convertFromMilliseconds, convertDelayToMilliseconds, getBestUnit, formatTime }
}
