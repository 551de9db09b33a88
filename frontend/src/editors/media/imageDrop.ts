// Pictures for a notification: which paths are shown as they are, and which
// dropped file is taken.
export const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'bmp', 'webp'] as const

/** The desktop shell's event for files dropped on the window. */
export const FILE_DROP_EVENT = 'velto://file-drop'

/** Data URLs, blob URLs and web addresses are shown directly; other paths are read by the back end. */
export function isDirectlyShown(path: string): boolean {
  return /^(data:|blob:|https?:\/\/)/i.test(path)
}

export function hasImageExtension(path: string): boolean {
  const dot = path.lastIndexOf('.')
  if (dot < 0) return false
  return (IMAGE_EXTENSIONS as readonly string[]).includes(path.slice(dot + 1).toLowerCase())
}

/** The paths of a drop: a list, or an object holding a `paths` or `files` list. */
export function droppedPaths(payload: unknown): string[] {
  let list: unknown = payload
  if (!Array.isArray(list) && typeof list === 'object' && list !== null) {
    const holder = list as Record<string, unknown>
    list = Array.isArray(holder.paths) ? holder.paths : holder.files
  }
  return Array.isArray(list) ? list.filter((item): item is string => typeof item === 'string') : []
}

/** The first dropped path when it names a picture, else null (the drop is ignored). */
export function droppedImage(payload: unknown): string | null {
  const [first] = droppedPaths(payload)
  return first !== undefined && hasImageExtension(first) ? first : null
}
