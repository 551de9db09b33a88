// @vitest-environment node
import { readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { ESLint } from 'eslint'
import { beforeAll, describe, expect, it } from 'vitest'

const apiDir = fileURLToPath(new URL('.', import.meta.url))
const frontendDir = join(apiDir, '../../..')
const commandTable = join(frontendDir, '../src/dispatch/command_table.cpp')

function tableNames(): Set<string> {
  const text = readFileSync(commandTable, 'utf8')
  return new Set([...text.matchAll(/^\s*\{"([a-z0-9_]+)", F::\w+, Kind::/gm)].map((m) => m[1]))
}

/** The program commands each family client sends, by family. */
function namesByFamily(): Map<string, string[]> {
  const families = new Map<string, string[]>()
  for (const file of readdirSync(apiDir)) {
    if (!file.endsWith('.ts') || file.endsWith('.test.ts')) continue
    const text = readFileSync(join(apiDir, file), 'utf8')
    families.set(
      file,
      [...text.matchAll(/invoke(?:<[^(]*>)?\(\s*'([^']+)'/g)].map((m) => m[1]),
    )
  }
  return families
}

describe('the family clients', () => {
  it('send only commands of the dispatch table, each from one family', () => {
    const known = tableNames()
    expect(known.size).toBe(128)
    const owner = new Map<string, string>()
    for (const [family, names] of namesByFamily()) {
      for (const name of names) {
        expect(known, `${family} sends ${name}`).toContain(name)
        expect(owner.get(name) ?? family, `${name} is sent by ${owner.get(name)} and ${family}`).toBe(family)
        owner.set(name, family)
      }
    }
    expect(owner.size).toBeGreaterThan(0)
  })
})

describe('the lint rule on bridge calls', () => {
  const eslint = new ESLint({ cwd: frontendDir })

  async function rules(filePath: string, code: string) {
    const [result] = await eslint.lintText(code, { filePath: join(frontendDir, filePath) })
    return result.messages.map((message) => message.ruleId)
  }

  // Reading the configuration and its plugins is most of the first lint's time.
  beforeAll(() => eslint.calculateConfigForFile(join(frontendDir, 'src/home/probe.ts')))

  it.each([
    ['a view', 'src/home/probe.ts', "import { invoke } from '@/shell'\nvoid invoke('get_all_macros')\n"],
    [
      'a renamed import',
      'src/home/probe.ts',
      "import { invoke as call } from '@/shell'\nvoid call('get_all_macros')\n",
    ],
    [
      'the bridge module itself',
      'src/services/probe.ts',
      "import { invoke } from '@/shell/core'\nvoid invoke('get_all_macros')\n",
    ],
    ['a re-export', 'src/settings/probe.ts', "export { invoke } from '@/shell'\n"],
    [
      'a component',
      'src/home/Probe.vue',
      "<script setup lang=\"ts\">\nimport { invoke } from '@/shell'\nvoid invoke('get_all_macros')\n</script>\n",
    ],
  ])('refuses invoke in %s', async (_, file, code) => {
    expect(await rules(file, code)).toContain('no-restricted-imports')
  })

  it('refuses the transport outside the bridge', async () => {
    expect(await rules('src/home/probe.ts', "void window.__VELTO__?.invoke('get_all_macros', {})\n")).toContain(
      'no-restricted-properties',
    )
  })

  it.each([
    [
      'a family client',
      'src/services/api/probe.ts',
      "import { invoke } from '@/shell'\nexport const probe = () => invoke<null>('get_all_macros')\n",
    ],
    [
      'the bridge',
      'src/shell/probe.ts',
      "import { invoke } from './core'\nexport const probe = () => invoke<null>('plugin:app|name')\n",
    ],
    [
      'events in a view',
      'src/home/probe.ts',
      "import { emit, listen } from '@/shell'\nvoid emit('macros-changed')\nvoid listen('x', () => {})\n",
    ],
  ])('lets %s through', async (_, file, code) => {
    expect(await rules(file, code)).toEqual([])
  })
})
