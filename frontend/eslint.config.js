import pluginVue from 'eslint-plugin-vue'
import tseslint from 'typescript-eslint'
import globals from 'globals'

const BRIDGE_CALL = 'Call program commands through their family client in src/services/api/.'

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    languageOptions: { globals: { ...globals.browser } },
    rules: {
      'vue/multi-word-component-names': 'off',
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      // The layout of templates is Prettier's (scripts/check.sh checks it).
      'vue/html-indent': 'off',
      'vue/html-closing-bracket-newline': 'off',
      'vue/multiline-html-element-content-newline': 'off',
    },
  },
  {
    // Program commands are called through the typed client of their back-end
    // family (src/services/api/), never by name from a view or a service.
    files: ['src/**/*.{ts,vue}'],
    ignores: ['src/services/api/**', 'src/shell/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          paths: [{ name: '@/shell', importNames: ['invoke'], message: BRIDGE_CALL }],
          patterns: [{ group: ['@/shell/*', '**/shell', '**/shell/*'], importNames: ['invoke'], message: BRIDGE_CALL }],
        },
      ],
      'no-restricted-properties': [
        'error',
        { object: 'window', property: '__VELTO__', message: BRIDGE_CALL },
        { object: 'globalThis', property: '__VELTO__', message: BRIDGE_CALL },
      ],
    },
  },
  {
    // Tests define small throwaway host components next to each other.
    files: ['**/*.test.ts'],
    rules: { 'vue/one-component-per-file': 'off' },
  },
)
