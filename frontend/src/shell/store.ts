import { invoke } from './core'

/**
 * One key-value store file of the shell, addressed by a path relative to the
 * application-data folder. Values are any JSON; `save` writes the file.
 */
export interface ShellStore {
  readonly path: string
  get<T = unknown>(key: string): Promise<T | null>
  set(key: string, value: unknown): Promise<void>
  has(key: string): Promise<boolean>
  delete(key: string): Promise<boolean>
  keys(): Promise<string[]>
  values(): Promise<unknown[]>
  entries(): Promise<[string, unknown][]>
  length(): Promise<number>
  clear(): Promise<void>
  reset(): Promise<void>
  reload(): Promise<void>
  save(): Promise<void>
}

function storeOp<T>(op: string, args: Record<string, unknown>): Promise<T> {
  return invoke<T>(`plugin:store|${op}`, args)
}

function handle(path: string): ShellStore {
  const onPath =
    <T>(op: string) =>
    () =>
      storeOp<T>(op, { path })
  const noValue = (op: string) => async () => {
    await storeOp(op, { path })
  }
  return {
    path,
    get: async <T>(key: string) => (await storeOp<T | null | undefined>('get', { path, key })) ?? null,
    set: async (key, value) => {
      await storeOp('set', { path, key, value })
    },
    has: (key) => storeOp<boolean>('has', { path, key }),
    delete: (key) => storeOp<boolean>('delete', { path, key }),
    keys: onPath<string[]>('keys'),
    values: onPath<unknown[]>('values'),
    entries: onPath<[string, unknown][]>('entries'),
    length: onPath<number>('length'),
    clear: noValue('clear'),
    reset: noValue('reset'),
    reload: noValue('reload'),
    save: noValue('save'),
  }
}

/** Loads a store file (an absent file is an empty store) and gives its handle. */
export async function loadStore(path: string): Promise<ShellStore> {
  await storeOp('load', { path })
  return handle(path)
}
