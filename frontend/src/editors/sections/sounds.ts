// The notification sounds the editors offer, in the order they are listed.
export const SOUNDS = [
  'silent',
  'default',
  'message',
  'reminder',
  'sms',
  'alarm',
  'alarm2',
  'alarm3',
  'alarm4',
  'alarm5',
  'call',
  'call2',
  'call3',
] as const
export type SoundName = (typeof SOUNDS)[number]

/** The sound a stored value stands for: anything not in the list shows as the first one. */
export function shownSound(value: unknown): SoundName {
  return (SOUNDS as readonly unknown[]).includes(value) ? (value as SoundName) : SOUNDS[0]
}

/** Where the list opens: under the button, or above it when little room is left below. */
export function listPlacement(
  buttonTop: number,
  buttonBottom: number,
  viewportHeight: number,
): { above: boolean; height: number } {
  const below = viewportHeight - buttonBottom
  const above = below < 180 && buttonTop > below
  const free = above ? buttonTop : below
  return { above, height: Math.min(256, Math.max(120, free)) }
}
