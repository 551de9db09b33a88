import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { useGlobalVariables, type GlobalVariable } from './globalVariables'

let shell: FakeShell
let rows: GlobalVariable[]

beforeEach(() => {
  rows = []
  shell = installFakeShell({
    commands: {
      get_all_global_variables: () => [...rows].sort((a, b) => (a.name < b.name ? -1 : 1)),
      create_global_variable: (args) => {
        if (rows.some((r) => r.name === args.name)) {
          throw { category: 'unknown', message: 'UNIQUE constraint failed: global_variables.name' }
        }
        const row = {
          id: `id-${rows.length}`,
          name: String(args.name),
          value: String(args.value),
          created_at: 1,
          updated_at: 1,
        }
        rows.push(row)
        return row
      },
    },
  })
})

afterEach(() => shell.uninstall())

describe('useGlobalVariables', () => {
  it('refuses a blank name without sending anything', async () => {
    const { createGlobalVariable } = useGlobalVariables()
    await expect(createGlobalVariable('   ', 'v')).rejects.toThrow('Variable name cannot be empty')
    expect(shell.calls).toHaveLength(0)
  })

  it('trims the name but not the value, then reloads the list', async () => {
    const { createGlobalVariable, globalVariables } = useGlobalVariables()
    await createGlobalVariable('  a ', ' v ')
    expect(shell.callsOf('create_global_variable')).toEqual([{ name: 'a', value: ' v ' }])
    expect(globalVariables.value.map((v) => v.name)).toEqual(['a'])
  })

  it('passes a duplicate-name failure on and keeps the list', async () => {
    const { createGlobalVariable, globalVariables } = useGlobalVariables()
    await createGlobalVariable('counter', '1')
    await expect(createGlobalVariable('counter', '2')).rejects.toMatchObject({
      message: expect.stringContaining('UNIQUE'),
    })
    expect(globalVariables.value).toHaveLength(1)
  })

  it('records the load failure text', async () => {
    shell.handle('get_all_global_variables', () => {
      throw new Error('database is locked')
    })
    const { loadGlobalVariables, error, isLoading } = useGlobalVariables()
    await expect(loadGlobalVariables()).rejects.toThrow()
    expect(error.value).toBe('database is locked')
    expect(isLoading.value).toBe(false)
  })
})
