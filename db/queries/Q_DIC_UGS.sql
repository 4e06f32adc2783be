-- kind: rows
-- params: none
SELECT ID_DIC, KOD, NAME, 'УГС' AS TYPE, KOD_NAME
FROM T_DIC_UGS
ORDER BY KOD, ID_DIC
