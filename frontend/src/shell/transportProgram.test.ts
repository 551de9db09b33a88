// @vitest-environment node
// The transport the shell injects into each view (src/app/bridge/transport.js) is plain
// JavaScript outside the page's build: it is linted here, with the rules it runs under.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { dirname } from 'node:path'
import js from '@eslint/js'
import globals from 'globals'
import { ESLint } from 'eslint'
import { describe, expect, it } from 'vitest'

const PROGRAM = fileURLToPath(new URL('../../../src/app/bridge/transport.js', import.meta.url))

function lint(text: string) {
  const eslint = new ESLint({
    cwd: dirname(PROGRAM),
    overrideConfigFile: true,
    overrideConfig: [
      js.configs.recommended,
      {
        languageOptions: {
          ecmaVersion: 5,
          sourceType: 'script',
          globals: {
            // ES5 syntax, for any engine; the built-ins of the engines it runs in.
            ...globals.es2021,
            ...globals.browser,
            // The shell writes the view's own values in their place.
            VELTO_SENDER_KEY: 'readonly',
            VELTO_LABEL: 'readonly',
            VELTO_APP: 'readonly',
          },
        },
        rules: {
          strict: ['error', 'function'],
          'no-implicit-globals': 'error',
          // ES5 has no catch without its parameter.
          'no-unused-vars': ['error', { caughtErrors: 'none' }],
        },
      },
    ],
  })
  return eslint.lintText(text, { filePath: PROGRAM })
}

describe('the injected transport program', () => {
  it('passes the lint', async () => {
    const [result] = await lint(readFileSync(PROGRAM, 'utf8'))
    expect(result.messages.map((m) => `${m.line}:${m.column} ${m.ruleId ?? ''} ${m.message}`)).toEqual([])
  })

  it('is told apart from a faulty program', async () => {
    // The same lint finds what it is there for: a name nobody defines, a later syntax.
    const [undefinedName] = await lint("(function () {\n  'use strict';\n  window.x = unknownName;\n})();\n")
    expect(undefinedName.messages.map((m) => m.ruleId)).toEqual(['no-undef'])
    const [later] = await lint("(function () {\n  'use strict';\n  const x = () => 1;\n  window.x = x;\n})();\n")
    expect(later.messages.map((m) => m.fatal)).toEqual([true])
  })

  it('names each value the shell puts in once', () => {
    const text = readFileSync(PROGRAM, 'utf8')
    for (const name of ['VELTO_SENDER_KEY', 'VELTO_LABEL', 'VELTO_APP'])
      expect(text.split(name).length - 1, name).toBe(1)
  })
})
